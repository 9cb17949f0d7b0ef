import { createApp } from 'vue';
import PureCountdown from './PureCountdown.vue';

createApp(PureCountdown).mount('#app');
